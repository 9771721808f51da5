// The serial number program's entry point.
#include "app/SerienummerApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    vek::CVekTessarySerienummerApp app(instance);
    return app.Run();
}
