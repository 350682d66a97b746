// Kinetra: a two-dimensional rigid-body physics engine. This header pulls in the whole public API.
#ifndef KINETRA_H
#define KINETRA_H

#include "foundation/ktBlockAllocator.h"
#include "foundation/ktDraw.h"
#include "foundation/ktGrowableStack.h"
#include "foundation/ktMath.h"
#include "foundation/ktSettings.h"
#include "foundation/ktStackAllocator.h"
#include "foundation/ktTimer.h"

#include "collision/ktAABB.h"

#endif
