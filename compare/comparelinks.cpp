/*
 * A function-local static whose hooks start empty until someone assigns them.
 */
#include "compare/comparelinks.h"

CompareLinks& compareLinks()
{
    static CompareLinks links;
    return links;
}
