/*
 * A fixed switch turns a Qt page size id into a printer paper code; an id without a case, such as
 * B4, becomes 256.
 */
#include "util/papel.h"

int papel::codigoDoTamanho(QPageSize::PageSizeId id)
{
    switch (id) {
    case QPageSize::A4: return 9;
    case QPageSize::Letter: return 1;
    case QPageSize::Legal: return 5;
    case QPageSize::A3: return 8;
    case QPageSize::A5: return 11;
    case QPageSize::Tabloid: return 3;
    case QPageSize::Executive: return 7;
    case QPageSize::B5: return 13;
    default: return 256;
    }
}
