// The setup dialog: one to three listening areas, the first required.
#pragma once

#include "platform/afx/afx.h"
#include "setup/resource.h"

namespace qv {

class CRegionSetupDlg : public CDialog {
 public:
  explicit CRegionSetupDlg(CWnd* parent);
  ~CRegionSetupDlg() override = default;

  enum { IDD = IDD_REGIONSETUP_DIALOG };

 protected:
  DECLARE_MESSAGE_MAP()

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Writes the option files of the used slots, removes the module files of
  // the empty ones and registers the used slots' modules.
  void OnOK() override;

  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnSelchangeArea1();

  // The program's icon, a shared resource icon: never destroyed.
  HICON m_hIcon;
};

}  // namespace qv
