#include "app/VantrelFirmwareUploaderApp.h"

int main(int argc, char** argv)
{
    VantrelFirmwareUploaderApp app(argc, argv);
    return app.run();
}
