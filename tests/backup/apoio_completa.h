#pragma once
// The whole method's tests: a company named as the product names its databases (the archive's
// dump takes its name) with a few rows, the whole copy made as the screen makes it, and the
// restore's screen with the whole method chosen and its authorisation and company check answered.

#include "apoio_backup.h"
#include "backup/frm_segurancas.h"
#include "completa/estatisticas_adiadas.h"
#include "util/empresa.h"

#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace apoio_completa {

// The database `base` renamed to `nome` over `postgres` (the superuser's connection to the
// server's postgres), the shared connection open on it, the login pointing at it, an agency, a
// trip (unless `semViagem`) and the login's user in it.
inline void empresa(const QString &base, const QString &nome, const QSqlDatabase &postgres, bool semViagem = false)
{
    QSqlDatabase::database(LigacaoGeral, false).close();
    QVERIFY(QSqlQuery(postgres).exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(base, nome)));
    QSqlDatabase g = QSqlDatabase::database(LigacaoGeral, false);
    g.setDatabaseName(nome);
    QVERIFY(g.open());
    EstadoLogin::actual().BaseDadosActual = nome;
    DadosEmpresa::actual().EmpresaNome = "Viagens d'Ouro";
    QSqlQuery q(g);
    QVERIFY(q.exec("INSERT INTO tabagencias (agencia, designacao) VALUES ('A1', 'Łódź'), ('A2', NULL)"));
    QVERIFY(semViagem || q.exec("INSERT INTO movviagens (idprocesso, custo_total) VALUES ('P1', 12.3456)"));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('%1')")
                       .arg(EstadoLogin::actual().UtilizadorActual)));
}

// A run of the screen to its end. A whole restore goes on after the button's call returns, from its
// threads' end through the event loop, and its end is told by execucaoTerminada(): waited for
// here (the signal of a run that ended within the call is already in the spy). False when the run
// did not end within `limite` ms.
inline bool executa(frmSegurancas &f, int limite = 600'000)
{
    QSignalSpy fim(&f, &frmSegurancas::execucaoTerminada);
    f.cmdExecutar_Click();
    return !fim.isEmpty() || fim.wait(limite);
}

// The statistics a whole restore left running after its end (estatisticas_adiadas.h), waited for:
// false when one did not end within `limite` ms or did not analyse every table.
inline bool esperaEstatisticasAdiadas(int limite = 120'000)
{
    bool feitas = true;
    for (const QPointer<EmpresaCompleta::EstatisticasAdiadas> e : EmpresaCompleta::EstatisticasAdiadas::emCurso()) {
        QSignalSpy fim(e.data(), &EmpresaCompleta::EstatisticasAdiadas::terminadas);
        if (!fim.wait(limite))
            return false;
        feitas = feitas && fim.first().first().toBool();
    }
    return feitas;
}

// The whole copy of the company into `destino`, as the screen makes it.
inline void copiaCompleta(const QString &destino)
{
    RecordingPrompter prompter;
    frmSegurancas f;
    f.Carrega();
    f.setPasta(destino);
    f.optCompleta()->setChecked(true);
    f.cmdExecutar_Click();
    QCOMPARE(prompter.operations(), QStringList{"alertYesNo"});
}

// The restore's screen reading the archive in `destino`.
inline std::unique_ptr<frmSegurancas> ecraDeReposicao(const QString &destino)
{
    auto f = std::make_unique<frmSegurancas>();
    f->Carrega();
    f->setPasta(destino);
    f->optReposicao()->setChecked(true);
    f->optCompleta()->setChecked(true);
    const QString login = EstadoLogin::actual().UtilizadorActual;
    f->pedeAutorizacao = [login](const QString &, const QColor &) {
        return std::optional<AutorizacaoRestauro>(AutorizacaoRestauro{login, login, ""});
    };
    f->confirmaEmpresa = [](const QString &, const QString &) { return true; };
    return f;
}

} // namespace apoio_completa
