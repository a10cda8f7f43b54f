#include "app/LargeAllocations.h"
#include "app/VantrelFirmwareUploaderApp.h"

int main(int argc, char** argv)
{
    keepLargeAllocationsInOwnPages();
    VantrelFirmwareUploaderApp app(argc, argv);
    return app.run();
}
