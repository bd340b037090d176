#pragma once
// Shared by the report tests: a document measured with a fixed pitch (every character 100
// twips wide, every line 200 high) and a readable form of what a page holds.

#include "report/catalogo_impressoras.h"
#include "report/documento_relatorio.h"

#include <QStringList>

#include <memory>

namespace apoio {

// A print system of one printer, "PDF", the default, for as long as the object lives.
class ImpressoraPdf final : public PrinterCatalog {
public:
    ImpressoraPdf() { m_antigo = PrinterCatalog::instalar(this); }
    ~ImpressoraPdf() override { PrinterCatalog::instalar(m_antigo); }
    ImpressoraPdf(const ImpressoraPdf &) = delete;
    ImpressoraPdf &operator=(const ImpressoraPdf &) = delete;
    QStringList names() const override { return {QStringLiteral("PDF")}; }
    QString defaultName() const override { return QStringLiteral("PDF"); }
    bool available(const QString &name) const override { return name.isEmpty() || name == u"PDF"; }

private:
    PrinterCatalog *m_antigo = nullptr;
};

inline relatorio::Fonte fonte(const QString &nome, double tamanho, bool negrito = false, bool italico = false,
                              bool sublinhado = false, bool riscado = false)
{
    relatorio::Fonte f;
    f.nome = nome;
    f.tamanho = tamanho;
    f.negrito = negrito;
    f.italico = italico;
    f.sublinhado = sublinhado;
    f.riscado = riscado;
    return f;
}

inline std::unique_ptr<ReportDocument> documentoFixo()
{
    return std::make_unique<ReportDocument>(nullptr, std::make_shared<relatorio::MedidorFixo>(100, 200));
}

// A finished document of `paginas` pages, each with one line, on view from page 1.
inline void paginasDeTeste(ReportDocument &d, int paginas)
{
    d.iniciaDocumento();
    for (int i = 1; i <= paginas; ++i) {
        if (i > 1)
            d.novaPagina();
        d.textoCaixa(QStringLiteral("Página de teste %1").arg(i), 1000, 1000, 5000, 300);
    }
    d.terminaDocumento();
    d.setPaginaEmVista(1);
}

// "text@left,top" for every drawn line of every text item of the page, in drawing order.
inline QStringList linhas(const relatorio::PaginaRelatorio &p)
{
    QStringList r;
    for (const auto &i : p.itens)
        if (const auto *t = std::get_if<relatorio::ItemTexto>(&i))
            for (const auto &l : t->linhas)
                r << QStringLiteral("%1@%2,%3").arg(l.texto).arg(l.rect.left()).arg(l.rect.top());
    return r;
}

template <typename T>
std::vector<T> itensDe(const relatorio::PaginaRelatorio &p)
{
    std::vector<T> r;
    for (const auto &i : p.itens)
        if (const auto *t = std::get_if<T>(&i))
            r.push_back(*t);
    return r;
}

} // namespace apoio
