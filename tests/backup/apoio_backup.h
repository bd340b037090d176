#pragma once
// The company database for the backup tests: the schema pass on a fresh database, the shared
// connection open on it, the login values pointing at it as the cluster's superuser (so that
// the transfers' and the logs' own connections open as the program's would).

#include "shell/apoio_shell.h"
#include "support/linhas_sql.h"
#include "support/recording_prompter.h"
#include "util/erros_numeros.h"
#include "util/relatorio_erro.h"

#include <QSqlQuery>
#include <QtTest>

namespace apoio_backup {

inline std::unique_ptr<TestDatabase> baseDados(const QString &tag)
{
    auto bd = apoio_shell::baseDados(tag, TestCluster::get().superuser);
    EstadoLogin::actual().NomeMaquina = QStringLiteral("POSTO1");
    return bd;
}

// Every column but NumRegisto, in NumRegisto order, amounts exact.
inline QStringList conteudo(const QSqlDatabase &db, const QString &tabela)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT string_agg(attname, ', ' ORDER BY attnum) FROM pg_attribute WHERE attrelid = '%1'::regclass "
                          "AND attnum > 0 AND NOT attisdropped AND attidentity = ''")
               .arg(tabela.toLower()));
    q.next();
    return apoio::linhas(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY numregisto").arg(q.value(0).toString(), tabela),
                         QSql::HighPrecision);
}

// An error box for a full server disk: its number, and the report as the box shows it, the
// cause in Portuguese and the server's words as the internal description only.
inline void verificaDiscoCheio(const PromptCall &c)
{
    QCOMPARE(c.errorNumber, ErroNumero::DiscoCheio);
    const QStringList caixa =
        ComporRelatorioErro(c.titulo, c.mensagem, c.icon, c.errorNumber, c.errorDescription).split(u'\r');
    QVERIFY2(caixa.contains(QStringLiteral("Descrição do Erro: O disco do servidor de base de dados está cheio")),
             qPrintable(caixa.join(u'\n')));
    // Told by the teller; the server's own words stay out of the report.
    QVERIFY2(c.errorDescription.contains(QStringLiteral("O disco do servidor de base de dados está cheio e a operação "
                                                        "não foi feita.")),
             qPrintable(c.errorDescription));
    QVERIFY2(!c.errorDescription.contains(QStringLiteral("No space left on device")), qPrintable(c.errorDescription));
}

} // namespace apoio_backup
