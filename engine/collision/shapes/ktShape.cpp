#include "ktShape.h"

// Out of line so that the vtable has one home.
ktShape::~ktShape() {}
