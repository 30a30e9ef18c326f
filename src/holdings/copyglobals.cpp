/*
 * Defines the state that the holdings panel, copy dialogs and copy dragging share; it starts in
 * add mode with no rows.
 */
#include "holdings/copyglobals.h"

int g_intItemMode = 0;
typSelectResult g_varItemRows;
QString g_strDragPropNo;
typSelectResult g_varDragItemRow;
