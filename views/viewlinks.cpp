/*
 * One function-local static set of hooks, built on first call.
 */
#include "views/viewlinks.h"

ViewLinks& viewLinks()
{
    static ViewLinks links;
    return links;
}
