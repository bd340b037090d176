/*
 * Changes the default printer by reading the whole CUPS destination list, flagging one entry and
 * writing the list back; an unknown name leaves the stored list untouched.
 */
#include "report/impressora_padrao_cups.h"

#include <cups/cups.h>

int ImpressoraPadraoCups::define(const QString &nome)
{
    cups_dest_t *destinos = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinos);
    const QByteArray procurado = nome.toUtf8();
    bool achou = false;
    for (int i = 0; i < n; ++i) {
        // Named instances of a printer share its name, so only the entry without an instance
        // matches.
        const bool este = destinos[i].instance == nullptr && procurado == destinos[i].name;
        achou = achou || este;
    }
    if (!achou) {
        cupsFreeDests(n, destinos);
        return IPP_STATUS_ERROR_NOT_FOUND;
    }
    for (int i = 0; i < n; ++i)
        destinos[i].is_default = destinos[i].instance == nullptr && procurado == destinos[i].name ? 1 : 0;
    const int r = cupsSetDests2(CUPS_HTTP_DEFAULT, n, destinos);
    cupsFreeDests(n, destinos);
    if (r == 0)
        return 0;
    const int estado = int(cupsLastError());
    // Keeps a failed write from returning 0, which means success.
    return estado != 0 ? estado : int(IPP_STATUS_ERROR_INTERNAL);
}
