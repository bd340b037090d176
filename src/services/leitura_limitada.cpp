#include "services/leitura_limitada.h"

#include "services/espera_excedida.h"
#include "util/consulta.h"
#include "util/transaccao.h"

LeituraLimitada::LeituraLimitada(const QSqlDatabase &db) : m_db(db) { m_relogio.start(); }

void LeituraLimitada::executa(const std::function<void()> &le, const QString &inicio, const QStringList &tabelas)
{
    // 0 would mean no bound at all: a spent bound still lets a free table be read.
    const qint64 resto = qMax<qint64>(1, EsperaExcedida::limite().count() - m_relogio.elapsed());
    bool excedida = false;
    try {
        Transaccao t(m_db);
        Consulta::executa(m_db, FragmentoSql("SELECT set_config('lock_timeout', ?, true)",
                                             {QString::number(resto) + QStringLiteral("ms")}));
        le();
        t.confirmar();
    } catch (const RuntimeError &e) {
        if (!EsperaExcedida::causa(e))
            throw;
        excedida = true;
    }
    if (!excedida)
        return;
    FragmentoSql bloqueios;
    for (const QString &tabela : tabelas) {
        if (!bloqueios.emBranco())
            bloqueios += FragmentoSql(" OR ");
        bloqueios += FragmentoSql("(") + EsperaExcedida::tabelaBloqueada(tabela, true) + FragmentoSql(")");
    }
    if (bloqueios.emBranco())
        bloqueios = EsperaExcedida::algumaTabelaBloqueada();
    throw EsperaExcedida::pelos(m_db, bloqueios, inicio);
}
