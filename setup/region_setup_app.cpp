#include "setup/region_setup_app.h"

#include "setup/region_setup_dlg.h"

namespace qv {

// The one application object; the framework finds it at start-up.
CRegionSetupApp theApp;

BEGIN_MESSAGE_MAP(CRegionSetupApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// The whole program is one modal dialog: when it ends, the program ends, so
// no message loop runs (FALSE). Nothing is read from the command line, the
// registry or a profile.
BOOL CRegionSetupApp::InitInstance() {
  AfxEnableControlContainer();
  Enable3dControlsStatic();

  CRegionSetupDlg dlg(nullptr);
  m_pMainWnd = &dlg;
  dlg.DoModal();
  return FALSE;
}

}  // namespace qv
