/*
 * Answers questions about printers from the print system and lets another catalogue take its
 * place. impressoraPronta goes through PrinterCatalog::actual(), which is the object last given to
 * instalar or, without one, a built-in instance. faltaDe is built on the virtual queries, so a
 * replacement's own lists and default reach the user's message.
 */
#include "report/catalogo_impressoras.h"

#include "report/impressora_padrao_cups.h"
#include "util/prompter.h"

#include <QPrinterInfo>

QStringList PrinterCatalog::names() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString PrinterCatalog::defaultName() const
{
    return QPrinterInfo::defaultPrinterName();
}

bool PrinterCatalog::setDefault(const QString &name)
{
    m_estadoDefault = ImpressoraPadraoCups::define(name);
    return m_estadoDefault == 0;
}

QPageSize PrinterCatalog::defaultPageSize(const QString &name) const
{
    const QString nome = name.trimmed().isEmpty() ? defaultName() : name;
    if (nome.isEmpty())
        return QPageSize(QPageSize::A4);
    const QPrinterInfo info = QPrinterInfo::printerInfo(nome);
    // A4 also stands in for a printer that exists but reports no valid paper size.
    if (info.isNull() || !info.defaultPageSize().isValid())
        return QPageSize(QPageSize::A4);
    return info.defaultPageSize();
}

bool PrinterCatalog::available(const QString &name) const
{
    // Trimming just decides whether the name is blank; the name itself is looked up exactly as
    // given.
    const QString nome = name.trimmed().isEmpty() ? defaultName() : name;
    return !nome.isEmpty() && names().contains(nome);
}

QString PrinterCatalog::faltaDe(const QString &name) const
{
    if (available(name))
        return {};
    const QString nome = name.trimmed().isEmpty() ? defaultName() : name;
    // A named printer is reported by name. The two messages below are for when neither the caller
    // nor the system names one: first no printers at all, then printers without a default.
    if (!nome.trimmed().isEmpty())
        return QStringLiteral("A impressora «") + nome + QStringLiteral("» não está disponível neste posto.");
    if (names().isEmpty())
        return QStringLiteral("Não há nenhuma impressora instalada neste posto.");
    return QStringLiteral("Não há nenhuma impressora predefinida neste posto.");
}

bool relatorio::impressoraPronta(const QString &impressora, const QString &titulo)
{
    const QString falta = PrinterCatalog::actual().faltaDe(impressora);
    if (falta.isEmpty())
        return true;
    Prompter::actual().alertInfo(titulo, falta, 2, QStringLiteral("&Ok"));
    return false;
}

namespace {
PrinterCatalog *&instalado()
{
    static PrinterCatalog *c = nullptr;
    return c;
}
} // namespace

PrinterCatalog &PrinterCatalog::actual()
{
    static PrinterCatalog sistema;
    PrinterCatalog *c = instalado();
    return c ? *c : sistema;
}

// The returned pointer can be passed back later to undo the change, null included. Since `c` is
// not owned, it must stay alive while installed.
PrinterCatalog *PrinterCatalog::instalar(PrinterCatalog *c)
{
    PrinterCatalog *antes = instalado();
    instalado() = c;
    return antes;
}
