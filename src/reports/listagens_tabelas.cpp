/*
 * Describes the ten master-table listings as data: form name, caption, table, orders and printed
 * columns. The list is built once, on the first call to todas(), and descricao() hands out
 * pointers into it, so these stay valid while the program runs and screens can hold references to
 * them. chavesOrdem and ordemValida read the keys out of the same order text that the screen
 * shows, so an order is added in one place.
 */
#include "reports/listagens_tabelas.h"

namespace {

using C = ColunaListagemTabela;

QList<ListagemTabelaDescricao> criaDescricoes()
{
    const QString codigo = QStringLiteral("Código");
    const QString designacao = QStringLiteral("Designação");
    // x is the column's left edge and corte the width its text is cut to; when corte is left out
    // the value is printed without a cut.
    auto col = [](const QString &titulo, const char *campo, double x, std::optional<double> corte = {}) {
        return C{titulo, QString::fromLatin1(campo), x, corte, false};
    };
    // Starting at 20 with a width of 60, the name ends at 80, where the next column begins in the
    // listings that have one there.
    auto nome = [&] { return col(designacao, "Designacao", 20, 60); };
    // For "Hotel" this gives "Hotel:Por Código;Designacao:Por Designação;", so the code order
    // comes first and is the one the screen starts on.
    auto ordens = [](const char *chave) {
        return QStringLiteral("%1:Por Código;Designacao:Por Designação;").arg(QLatin1String(chave));
    };
    // Captions carry accents and are decoded as UTF-8, while the form, table and key names are
    // plain ASCII. The region flag and the height are not given here and keep their defaults.
    auto simples = [&](const char *form, const char *caption, const char *tabela, const char *chave) {
        return ListagemTabelaDescricao{QString::fromLatin1(form), QString::fromUtf8(caption),
                                       QString::fromLatin1(tabela), ordens(chave),
                                       {col(codigo, chave, 10), nome()}};
    };

    QList<ListagemTabelaDescricao> r;
    // The third order's key contains commas; entries are split on semicolons only, so its three
    // columns stay together as one key. The closing true asks for the region row, and 2625 is the
    // taller screen it needs: the buttons end at 1920 + 615 = 2535 twips.
    ListagemTabelaDescricao passageiros{
        QStringLiteral("frmImpTabPassageiros"),
        QStringLiteral("Impressão da Tabela de Passageiros"),
        QStringLiteral("TabPassageiros"),
        QStringLiteral("Passageiro:Por Código;Designacao:Por Designação;Regiao,Concelho,Designacao:Por Região e "
                       "Concelho;"),
        {col(codigo, "Passageiro", 10), nome(), col(QStringLiteral("Região"), "Regiao", 80, 40),
         col(QStringLiteral("Concelho"), "Concelho", 130, 50), col(QStringLiteral("Contribuinte"), "Contribuinte", 170)},
        true,
        2625};
    r << passageiros;
    r << ListagemTabelaDescricao{QStringLiteral("frmImpTabHoteis"),
                                 QStringLiteral("Impressão da Tabela de Hotéis"),
                                 QStringLiteral("TabHoteis"),
                                 ordens("Hotel"),
                                 {col(codigo, "Hotel", 10), nome(), col(QStringLiteral("Email"), "Email", 80, 60),
                                  col(QStringLiteral("Contacto"), "Contacto", 140, 30),
                                  col(QStringLiteral("Zona/Sigla"), "Zona", 170)}};
    // These two differ only in their names. Email is cut at 60 from 80, so it ends at 140, where
    // Contacto starts.
    for (const auto &[form, caption, tabela, chave] :
         {std::tuple{"frmImpTabAgencias", "Impressão da Tabela de Agências", "TabAgencias", "Agencia"},
          std::tuple{"frmImpTabSeguradoras", "Impressão da Tabela de Seguradoras", "TabSeguradoras", "Seguradora"}}) {
        ListagemTabelaDescricao d = simples(form, caption, tabela, chave);
        d.colunas << col(QStringLiteral("Email"), "Email", 80, 60) << col(QStringLiteral("Contacto"), "Contacto", 140);
        r << d;
    }
    ListagemTabelaDescricao motivos = simples("frmImpTabMotivosViagem", "Impressão da Tabela de Motivos da Viagem",
                                              "TabMotivosViagem", "MotivoViagem");
    // The final true marks a yes/no column, which ListagemTabela::linha prints as the text from
    // SimNao_Ret_str instead of the stored number.
    motivos.colunas << C{QStringLiteral("Formação"), QStringLiteral("Formacao"), 170, {}, true};
    r << motivos;
    r << simples("frmImpTabCentroCustos", "Impressão da Tabela de Centros de Custo", "TabCentroCustos", "CentroCusto");
    r << simples("frmImpTabEstadosBilhete", "Impressão da Tabela de Estados do Bilhete", "TabEstadosBilhete",
                 "EstadoBilhete");
    r << simples("frmImpTabViaturas", "Impressão da Tabela de Viaturas", "TabViaturas", "Viatura");
    r << ListagemTabelaDescricao{QStringLiteral("frmImpTabUtilizadores"),
                                 QStringLiteral("Impressão da Tabela de Utilizadores"),
                                 QStringLiteral("TabUtilizadores"),
                                 QStringLiteral("Utilizador:Por Utilizador;Email_Conta:Por Email;"),
                                 // 890 mm: wider than any page, so an address is never shortened.
                                 {col(QStringLiteral("Utilizador"), "Utilizador", 10),
                                  col(QStringLiteral("Email"), "Email_Conta", 100, 890)}};
    ListagemTabelaDescricao itinerarios =
        simples("frmImpTabItinerarios", "Impressão da Tabela de Itinerários", "TabItinerarios", "Itinerario");
    itinerarios.colunas << col(QStringLiteral("Zona/Sigla"), "Zona", 170);
    // With no region row the buttons end at 1440 + 615 = 2055 twips, so this height leaves 135
    // below them.
    itinerarios.alturaTwips = 2190;
    r << itinerarios;
    return r;
}

} // namespace

QStringList ListagemTabelaDescricao::chavesOrdem() const
{
    QStringList r;
    // The order text ends in a semicolon, so SkipEmptyParts is needed to avoid an empty last key.
    // "Hotel:Por Código;Designacao:Por Designação;" gives Hotel and Designacao.
    for (const QString &entrada : ordens.split(u';', Qt::SkipEmptyParts))
        r << entrada.section(u':', 0, 0);
    return r;
}

QString ListagemTabelaDescricao::ordemValida(const QString &chave) const
{
    // The result is the list's own spelling, not the caller's: "hotel" comes back as "Hotel". A
    // key that is not listed falls back to the first one, and a description with no orders gives
    // an empty string.
    const QStringList chaves = chavesOrdem();
    for (const QString &c : chaves)
        if (c.compare(chave, Qt::CaseInsensitive) == 0)
            return c;
    return chaves.value(0);
}

namespace ListagensTabelas {

const QList<ListagemTabelaDescricao> &todas()
{
    static const QList<ListagemTabelaDescricao> d = criaDescricoes();
    return d;
}

const ListagemTabelaDescricao *descricao(QStringView form)
{
    // Form names are matched without regard to case. An unknown name gives a null pointer, which
    // the caller has to test for.
    for (const ListagemTabelaDescricao &d : todas())
        if (d.form.compare(form, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

} // namespace ListagensTabelas
