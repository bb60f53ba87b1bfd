// The setup program's application object.
#pragma once

#include "platform/afx/afx.h"

namespace qv {

class CRegionSetupApp : public CWinApp {
 public:
  CRegionSetupApp() = default;
  ~CRegionSetupApp() override = default;

  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

extern CRegionSetupApp theApp;

}  // namespace qv
