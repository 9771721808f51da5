// The serial number program's application object.
#pragma once

#include "framework/App.h"

namespace vek {

class CVekTessarySerienummerApp : public CWinApp {
    VEK_DECLARE_RUNTIME_CLASS()

public:
    explicit CVekTessarySerienummerApp(HINSTANCE instance);

    bool InitInstance() override;
};

}  // namespace vek
