// The pickers of PesquisaCodigos that are no master-code lookup: the server's logins, an
// e-mail address, and the filter on the user's saved situations.
#include "lists/pesquisa_codigos.h"

#include "lists/wpesquisa_nova_pedido.h"
#include "services/base_servidor_fechada.h"
#include "services/falha_ligacao.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

// Tries the Master database first and the company's database only when the first failure is the
// one BaseDoServidorFechada recognises. Any other failure goes straight to the message, and the
// empty result then looks the same to the caller as nothing chosen.
QString PesquisaCodigos::Utilizadores_SQL(const QString &strServer)
{
    EstadoLogin &e = EstadoLogin::actual();
    Ligacao mestre;
    QString password = e.PasswordActual;
    QSqlError falha;
    // The logins are the whole server's: a program login, kept out of the server's own
    // database, reads them from its company's.
    if (!Mervo::Abre_Connexao(mestre, strServer, QStringLiteral("Master"), e.UtilizadorActual, password, QString(),
                              e.TipoAutenticacao, 120, 10, true, &falha)
        && !(BaseDoServidorFechada(falha)
             && Mervo::Abre_Connexao(mestre, strServer, e.BaseDadosActual, e.UtilizadorActual, password, QString(),
                                     e.TipoAutenticacao, 120, 10, true, &falha))) {
        Prompter::actual().alertInfo(QStringLiteral("Não foi possível estabelecer a Ligação"),
                                     MensagemFalhaLigacao(falha), 2, QStringLiteral("&Ok"));
        return QString();
    }

    PedidoPesquisa p;
    p.campoPesquisa = QStringLiteral("LoginName");
    p.especColunas = QStringLiteral("Nome do Utilizador,8200/");
    // The server's logins: a complete statement, listed as it comes (no base table).
    p.select = QStringLiteral("SELECT rolname AS loginname FROM pg_roles WHERE rolcanlogin ORDER BY rolname");
    p.campos = {{QStringLiteral("LoginName"), QStringLiteral("Nome do Utilizador")}};
    // Makes the window run its query on this connection instead of the general one, so it must
    // stay open until Pesquisa returns.
    p.ligacao = mestre;
    JanelaPesquisa::actual().Pesquisa(p, varRetornoPesquisa);
    const QString escolhido = varRetornoPesquisa.value(1).toString();

    // Closed only now that the window is done; the chosen name is already held in a string of its
    // own.
    Mervo::Fecha_Conneccao(mestre);
    return escolhido;
}

void PesquisaCodigos::Mails(QLineEdit *txtText, const FragmentoSql &strSQL_Adicional)
{
    // The view belongs to the mail screens' address picker: read here, never made or dropped.
    const QString vista = QStringLiteral("TEMP_Emails");
    PedidoPesquisa p;
    p.campoPesquisa = QStringLiteral("Entidade");
    p.especColunas = QStringLiteral("Entidade,4150/Mail,4100/");
    p.tabelaBase = vista;
    p.select = QStringLiteral("Select * from ") + vista;
    p.whereBase = strSQL_Adicional;
    p.ordem = QStringLiteral(" Order by Entidade");
    p.campos = {{QStringLiteral("Entidade"), QStringLiteral("Entidade")}, {QStringLiteral("Email"), QStringLiteral("Email")}};
    JanelaPesquisa::actual().Pesquisa(p, varRetornoPesquisa);
    // Without a box the window has still been shown, and the choice can be read through
    // RetornoPesquisa.
    if (!txtText)
        return;
    // Index 2 is the address, the second of the two fields listed; index 1 is the entity.
    txtText->setText(varRetornoPesquisa.value(2).toString());
    QCoreApplication::processEvents();
    txtText->setFocus();
}

// Builds one "or" term per saved situation. An empty result means no restriction, so callers can
// append it to a statement without testing it.
FragmentoSql PesquisaCodigos::SQL_SituacoesPesquisa(QString &strMainTable)
{
    // Pass the bare name on each call: "T" comes back as "T.", and handing that in again would
    // give "T..". The dot is added even when the filter turns out empty.
    if (!EDiv::TrimBrancos(strMainTable).isEmpty())
        strMainTable += u'.';
    const Ligacao geral = Ligacao::geral();
    if (!geral.aberta())
        return {};
    const QSqlDatabase db = geral.bd();
    QSqlQuery q(db);
    if (!executaIsolado(q, db,
                        FragmentoSql(QStringLiteral("SELECT Chave FROM UtilConfig_Div WHERE Utilizador = ? "
                                                    "AND NomeForm = 'SituacoesPesquisa'"),
                                     {EstadoLogin::actual().UtilizadorActual})))
        return {};
    FragmentoSql filtro;
    while (Consulta::proxima(q)) {
        const QString chave = q.value(0).toString();
        // A blank entry must neither open the bracket nor add a term that matches blank
        // situations.
        if (EDiv::TrimBrancos(chave).isEmpty())
            continue;
        // An empty text marks the first term, which opens the bracket; later ones join with "or".
        // The brackets keep the alternatives together, as "and" binds tighter than "or" in the
        // caller's WHERE.
        filtro += FragmentoSql((filtro.texto.isEmpty() ? QStringLiteral(" and (") : QStringLiteral(" or "))
                                   + strMainTable + QStringLiteral("Situacao=?"),
                               {chave});
    }
    // Closes the bracket only if a term opened it.
    if (!filtro.texto.isEmpty())
        filtro.texto += QStringLiteral(") ");
    return filtro;
}
