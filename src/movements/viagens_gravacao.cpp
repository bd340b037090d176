#include "movements/viagens_gravacao.h"

#include "app/loggeral.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QSqlQuery>

namespace Viagens {

QString TextoBloqueio(const QString &rotulo, const QString &login)
{
    return primeirosCaracteres(QStringLiteral("Gravando Viagem ") + rotulo + QStringLiteral(" (") + login
                                   + QStringLiteral(")"),
                               100);
}

QString GravaViagemCompleta(const QSqlDatabase &db, const QString &opcao, const QString &login,
                            const QString &rotulo, const ViagemDados &dados, const ObservadorGravacao &observador)
{
    const auto passo = [&](PassoGravacao p, const QString &processo) {
        if (observador)
            observador(p, processo);
    };

    Transaccao t(db);

    // First statement of the transaction: every other save waits here until this one ends, so
    // the next number below is read after the previous save's commit.
    {
        QSqlQuery q = Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE locker SET descricao = ?"),
                                                         {TextoBloqueio(rotulo, login)}));
        if (q.numRowsAffected() != 1)
            throw RuntimeError(ErroNumero::ErroNoComando,
                               QStringLiteral("A tabela Locker deve ter exactamente um registo (tem %1).")
                                   .arg(q.numRowsAffected()));
    }
    passo(PassoGravacao::Bloqueio, rotulo);

    const QString p = GravaViagem(db, opcao, rotulo, dados.cabecalho);
    passo(PassoGravacao::Cabecalho, p);

    Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movviagens_linhas SET eliminar = 'S' WHERE idprocesso = ?"),
                                       {p}));
    passo(PassoGravacao::MarcaLinhas, p);
    for (const ViagemLinha &l : dados.linhas) {
        GravaViagemLinha(db, opcao, p, l);
        passo(PassoGravacao::Linha, p);
    }
    EliminaRegistosMarcados(db, opcao, p);
    passo(PassoGravacao::PurgaLinhas, p);

    Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movviagens_ccustos SET eliminar = 'S' WHERE idprocesso = ?"),
                                       {p}));
    passo(PassoGravacao::MarcaCentros, p);
    for (const ViagemCCusto &c : dados.centros) {
        GravaViagemCCusto(db, opcao, p, c);
        passo(PassoGravacao::Centro, p);
    }
    EliminaRegistosMarcados(db, opcao, p);
    passo(PassoGravacao::PurgaCentros, p);

    Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movdocumentos SET gravado = 'S' "
                                                      "WHERE idprocesso = ? AND gravado = 'N'"),
                                       {QStringLiteral("Viagem_") + p}));
    passo(PassoGravacao::Documentos, p);

    ActualizaDataDiasViagem(db, p);
    passo(PassoGravacao::DataDias, p);

    t.confirmar();
    return p;
}

} // namespace Viagens
