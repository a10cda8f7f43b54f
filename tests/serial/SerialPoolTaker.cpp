// A second program that takes numbers from a pool, so the pool's test can run takers side by side in
// processes of their own, as the window and a command-line station do: `serial_pool_taker FOLDER COUNT`
// reserves and uses COUNT numbers of the pool 1 to 100 at 0x3D000, printing each on a line of its own.
#include "serial/SerialPool.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3)
        return 2;
    SerialNumberScheme scheme;
    scheme.address = 0x3D000;
    scheme.first = 1;
    scheme.last = 100;
    SerialPool pool(scheme, arguments.at(1));
    const int count = arguments.at(2).toInt();
    for (int i = 0; i < count; ++i) {
        const SerialPool::Reserved reserved = pool.reserve();
        if (!reserved.number) {
            std::fprintf(stderr, "%s\n", qPrintable(reserved.error));
            return 1;
        }
        if (const std::optional<QString> error = pool.use(*reserved.number)) {
            std::fprintf(stderr, "%s\n", qPrintable(*error));
            return 1;
        }
        std::printf("%llu\n", static_cast<unsigned long long>(*reserved.number));
    }
    return 0;
}
