#pragma once
// Shared by the listing tests: a company database with the schema, a run that draws on a
// document of the test's own and writes it to PDF, and the drawn items in a readable form.

#include "report/apoio_relatorio.h"

#include "app/adatabase.h"
#include "report/cprinter.h"
#include "reports/listagem_corrida.h"
#include "support/test_database.h"
#include "util/empresa.h"
#include "util/fragmento_sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace apoio_listagens {

inline std::unique_ptr<TestDatabase> baseDados(const QString &tag)
{
    auto bd = std::make_unique<TestDatabase>(tag);
    const auto r = ADataBase::ActualizaEstrutura(bd->connection(), true);
    if (r.estado != ADataBase::EstadoEstrutura::Feita)
        qFatal("schema pass: %s", qPrintable(r.erro));
    DadosEmpresa::actual().EmpresaNome = QStringLiteral("Ostrel, Ldª");
    return bd;
}

// "page|y|x|text" for every single-line text (bold ones marked "*"), "page|line|y|x1-x2" for rules.
inline QStringList itens(const cPrinter &p)
{
    QStringList r;
    for (const ItemRegisto &i : p.registo().itens()) {
        if (i.tp == 2)
            r << QStringLiteral("%1|line|%2|%3-%4").arg(i.pagina).arg(i.posY).arg(i.posX).arg(i.x2);
        else
            r << QStringLiteral("%1|%2|%3|%4%5%6")
                     .arg(i.pagina)
                     .arg(i.posY)
                     .arg(i.posX)
                     .arg(i.alinhamento == 2 ? QStringLiteral(">") : QString())
                     .arg(i.valor.toString())
                     .arg(i.negrito ? QStringLiteral("*") : QString());
    }
    return r;
}

// A run answered with `escolha` that draws on its own document and writes it to a PDF file.
struct Corrida {
    apoio::ImpressoraPdf impressoras; // the printer the runs choose
    std::unique_ptr<ReportDocument> documento = apoio::documentoFixo();
    QTemporaryDir pasta;
    QStringList desenhado;
    std::vector<ItemRegisto> registados;
    int escolhas = 0;
    QString chaveEscolha; // the chooser's key of the printer remembered
    bool mostrado = false;
    qint16 escolha = 1;
    int cancelaNaPagina = 0;

    FimListagem corre(Listagem &l) { return correListagem(l, saida()); }

    // The same answers for a screen's print.
    SaidaListagem saida()
    {
        SaidaListagem s;
        s.documento = documento.get();
        s.escolhe = [this](const QString &chave, QString &impressora) {
            ++escolhas;
            chaveEscolha = chave;
            impressora = QStringLiteral("PDF");
            return escolha;
        };
        s.continua = [this](cPrinter &p) {
            return cancelaNaPagina == 0 || p.VSPrinter()->numeroPaginas() < cancelaNaPagina;
        };
        s.mostra = [this](cPrinter &p) {
            QString ficheiro = pasta.filePath(QStringLiteral("listagem.pdf"));
            p.Show(OpcoesShow{}, ficheiro);
            mostrado = true;
            desenhado = itens(p);
            registados.assign(p.registo().itens().begin(), p.registo().itens().end());
        };
        return s;
    }

    QString pdf() const { return pasta.filePath(QStringLiteral("listagem.pdf")); }
};

// The condition the cost-centre tick list makes of the ticked codes on `coluna`.
inline FragmentoSql condicaoCentros(const QString &coluna, const QStringList &codigos)
{
    if (codigos.isEmpty())
        return FragmentoSql(QStringLiteral(" and ") + coluna + QStringLiteral("='XXXXXXXXXX' "));
    QStringList partes;
    QVariantList valores;
    for (const QString &c : codigos) {
        partes << coluna + QStringLiteral("=?");
        valores << c;
    }
    return FragmentoSql(QStringLiteral(" And (") + partes.join(QStringLiteral(" or ")) + QStringLiteral(") "), valores);
}

// The items of one page (itens() form) whose y lies in [de, ate).
inline QStringList corpo(const QStringList &itens, int pagina, double de, double ate)
{
    QStringList r;
    for (const QString &i : itens) {
        const QStringList c = i.split(u'|');
        const double y = c[1] == u"line" ? c[2].toDouble() : c[1].toDouble();
        if (c[0].toInt() == pagina && y >= de && y < ate)
            r << i;
    }
    return r;
}

} // namespace apoio_listagens
