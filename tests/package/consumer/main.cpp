#include <kinetra/kinetra.h>

#include <cstdio>

int main()
{
    std::printf("%d.%d.%d\n", kt_version.major, kt_version.minor, kt_version.revision);
    return 0;
}
