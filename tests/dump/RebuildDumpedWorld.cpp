// Rebuilds a world from dump text compiled into the program, the way a scene constructor holds a
// pasted dump, and dumps the rebuilt world again to standard output.
#include "kinetra.h"

#include <cstddef>
#include <cstdint>

// The dump names the filter's integer types by their short names.
using uint16 = uint16_t;
using int16 = int16_t;

namespace
{

class RebuiltWorld
{
public:
    RebuiltWorld() : m_world(new ktWorld(ktVec2(0.0f, 0.0f)))
    {
#include "DumpedWorld.inc"
    }
    ~RebuiltWorld()
    {
        delete m_world;
    }

    RebuiltWorld(const RebuiltWorld&) = delete;
    RebuiltWorld& operator=(const RebuiltWorld&) = delete;

    ktWorld* m_world;
};

} // namespace

int main()
{
    RebuiltWorld rebuilt;
    rebuilt.m_world->Dump();
    return 0;
}
