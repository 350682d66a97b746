/*
 * Default pair filter, working only from the two fixtures' filter data.
 */
#include "ktWorldCallbacks.h"

#include "ktFixture.h"

bool ktContactFilter::ShouldCollide(ktFixture* fixtureA, ktFixture* fixtureB)
{
    const ktFilter& filterA = fixtureA->GetFilterData();
    const ktFilter& filterB = fixtureB->GetFilterData();

    // A shared group overrides the category masks either way.
    if (filterA.groupIndex == filterB.groupIndex && filterA.groupIndex != 0)
    {
        return filterA.groupIndex > 0;
    }

    // Both directions must pass: categories 1 and 2 with masks 2 and 4 fail, since 1 & 4 is 0.
    return (filterA.maskBits & filterB.categoryBits) != 0 &&
           (filterA.categoryBits & filterB.maskBits) != 0;
}
