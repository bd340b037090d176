#pragma once
// The installed printers, behind an interface so that tests and machines without printers
// see a list of their own. The real one reads the print system (QPrinterInfo).

#include <QPageSize>
#include <QString>
#include <QStringList>

class PrinterCatalog {
public:
    virtual ~PrinterCatalog() = default;
    // Device names in the print system's order.
    virtual QStringList names() const;
    // The default printer's name ("" when there is none).
    virtual QString defaultName() const;
    // Makes `name` the user's default printer through the print system; false when it cannot,
    // with the print system's status in lastSetDefaultStatus().
    virtual bool setDefault(const QString &name);
    // The status of the last setDefault (0 after a success).
    virtual int lastSetDefaultStatus() const { return m_estadoDefault; }
    // The default paper of the printer `name` (the default printer when blank); A4 when there
    // is no such printer.
    virtual QPageSize defaultPageSize(const QString &name) const;
    // Whether `name` (the default printer when blank) can be printed on.
    virtual bool available(const QString &name) const;
    // Why `name` (the default printer when blank) cannot be printed on, as told to the user;
    // "" when it can.
    QString faltaDe(const QString &name) const;

    static PrinterCatalog &actual();
    // Installs `c` (not owned) and returns the one replaced; nullptr restores the print system's.
    static PrinterCatalog *instalar(PrinterCatalog *c);

protected:
    int m_estadoDefault = 0;
};

namespace relatorio {

// Whether `impressora` (the default printer when blank) can be printed on; when it cannot, the
// user is told why under `titulo`, as a warning.
bool impressoraPronta(const QString &impressora, const QString &titulo);

} // namespace relatorio
