// The rights rows of one login and their inventory.
#include "app/acessos_direitos.h"

#include "app/acessos_chaves.h"
#include "app/acessos_interno.h"
#include "app/acessos_progresso.h"
#include "app/loggeral.h"
#include "services/bloqueios.h"
#include "services/espera_escrita.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/registo_forms.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

#include <functional>

namespace {

const QString InsereLinha = QStringLiteral(
    "INSERT INTO acessos (utilizador, chave, value, chave1, form, ctrl, caption, ctrlcap, campotmp) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)");

// A failed statement the inventory may skip, unless it gave up waiting for another session's
// lock: then every later one would wait as long, and the inventory ends there.
void saltaSalvoEspera(const QSqlError &erro)
{
    const ErrorInfo info = ErroBaseDados(erro);
    if (info.number == ErroNumero::BloqueioIndisponivel)
        throw RuntimeError(info);
}

void executaOuSalta(const QSqlDatabase &db, const FragmentoSql &sql)
{
    QSqlQuery q(db);
    if (!executaIsolado(q, db, sql))
        saltaSalvoEspera(q.lastError());
}

// Marks the row of `chave` met by this inventory, or creates it as `insere` says. A row that
// cannot be looked up is left alone: inserting blindly could only add a second one.
void criaOuMarca(const QSqlDatabase &db, const QString &utilizador, const QString &chave, const FragmentoSql &insere,
                 const FragmentoSql &marca)
{
    QSqlError erro;
    switch (acessos_interno::existeLinha(db, utilizador, chave, &erro)) {
    case acessos_interno::Leitura::Ausente:
        executaOuSalta(db, insere);
        break;
    case acessos_interno::Leitura::Presente:
        executaOuSalta(db, marca);
        break;
    case acessos_interno::Leitura::Falha:
        saltaSalvoEspera(erro);
        break;
    }
}

const QString InicioInventario =
    QStringLiteral("O inventário de acessos esperou demasiado e não foi feito: os acessos de %1 estão bloqueados");

// Runs `inventaria` in the inventory's transaction (the caller's when it has one), every lock
// wait bounded by Bloqueios::limite(). Past it nothing of the inventory stays, a caller's
// transaction stands as it was (its own lock wait included), and the failure names who holds
// the rights table or that login's rows.
void inventarioLimitado(const QSqlDatabase &db, const QString &login, const std::function<void()> &inventaria)
{
    bool excedida = false;
    {
        Transaccao exclusivo(db, Transaccao::Modo::JuntaSeAberta);
        const QVariant antes = Consulta::primeiroValor(db, FragmentoSql("SELECT current_setting('lock_timeout')"));
        try {
            // Undone alone inside a caller's transaction, the lock wait set here with it.
            Salvaguarda passo(db);
            Bloqueios::limitaEspera(db);
            inventaria();
            Consulta::executa(db, FragmentoSql("SELECT set_config('lock_timeout', ?, true)", {antes}));
            passo.concluir();
        } catch (const RuntimeError &e) {
            // One named already (the login's inventory lock) is told as it is.
            if (!EsperaExcedida::causa(e) || dynamic_cast<const EsperaExcedida *>(&e))
                throw;
            excedida = true;
        }
        if (!excedida)
            exclusivo.confirmar();
    }
    if (excedida)
        throw EsperaEscrita::pelos(db, {QStringLiteral("Acessos")},
                                   FragmentoSql(QStringLiteral("SELECT xmax FROM acessos WHERE utilizador = ?"), {login}),
                                   InicioInventario.arg(login));
}

// One inventory of a login at a time: inside its transaction (its own unless the caller has
// one) it first takes the login's lock, so that two inventories of one login (two first
// logins, a reload in the editor, the gate meeting a new screen) never insert a key twice; the
// second waits for the first to end, for a bounded time.
void bloqueiaInventario(const QSqlDatabase &db, const QString &login)
{
    Bloqueios::tomaComLimite(
        db,
        [&] { Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT zelvani_bloqueia_inventario(?)"), {login})); },
        Bloqueios::bloqueioInventario(login), InicioInventario.arg(login));
}

} // namespace

namespace acessos_interno {

QWidget *janelaPrincipal()
{
    for (QWidget *f : RegistoForms::formas())
        if (f && f->objectName() == QLatin1String("WMenu"))
            return f;
    return nullptr;
}

Leitura existeLinha(const QSqlDatabase &db, const QString &utilizador, const QString &chave, QSqlError *erro)
{
    QSqlQuery q(db);
    if (!executaIsolado(q, db,
                        FragmentoSql(QStringLiteral("SELECT chave FROM acessos WHERE chave = ? AND utilizador = ?"),
                                     {chave, utilizador}))) {
        if (erro)
            *erro = q.lastError();
        return Leitura::Falha;
    }
    return Consulta::proxima(q) ? Leitura::Presente : Leitura::Ausente;
}

Leitura valorLinha(const QSqlDatabase &db, const QString &utilizador, const QString &chave, QVariant &valor,
                   QSqlError *erro)
{
    QSqlQuery q(db);
    if (!executaIsolado(q, db,
                        FragmentoSql(QStringLiteral("SELECT value FROM acessos WHERE utilizador = ? AND chave = ? "
                                                    "ORDER BY numregisto LIMIT 1"),
                                     {utilizador, chave}))) {
        if (erro)
            *erro = q.lastError();
        return Leitura::Falha;
    }
    if (!Consulta::proxima(q))
        return Leitura::Ausente;
    valor = q.isNull(0) ? QVariant() : QVariant(q.value(0).toInt());
    return Leitura::Presente;
}

} // namespace acessos_interno

Acessos::Acessos(RegistoEcras &registo) : m_registo(registo) {}

Acessos &Acessos::partilhado()
{
    static Acessos acessos;
    return acessos;
}

QSqlDatabase Acessos::bd() const { return QSqlDatabase::database(LigacaoGeral, false); }

void Acessos::CriaAcessoAplicacao()
{
    const QSqlDatabase db = bd();
    QSqlError erro;
    switch (acessos_interno::existeLinha(db, m_utilizador, ChaveAplicacao, &erro)) {
    case acessos_interno::Leitura::Falha:
        throw RuntimeError(ErroBaseDados(erro));
    case acessos_interno::Leitura::Ausente: {
        QSqlQuery q(db);
        if (!executaIsolado(q, db,
                            FragmentoSql(InsereLinha, {m_utilizador, ChaveAplicacao, 0, ChaveAplicacao, QString(""),
                                                       QString(""), QString(""), QString("")})))
            throw RuntimeError(ErroBaseDados(q.lastError()));
        return;
    }
    case acessos_interno::Leitura::Presente: {
        QSqlQuery q(db);
        if (!executaIsolado(q, db,
                            FragmentoSql(QStringLiteral("UPDATE acessos SET campotmp = 1 WHERE chave = ? AND "
                                                        "utilizador = ?"),
                                         {ChaveAplicacao, m_utilizador})))
            throw RuntimeError(ErroBaseDados(q.lastError()));
        return;
    }
    }
}

void Acessos::GetBotoes(const EntradaEcra &ecra, bool /*blnComMenuAberto*/)
{
    // A built screen is read from a fresh instance, never from one the user has open; a screen
    // still to come (or one whose build fails) from its manifest.
    QList<BotaoEcra> botoes = ecra.botoes;
    if (ecra.temFabrica()) {
        try {
            const ModoInventario modo;
            if (const std::unique_ptr<QWidget> w = ecra.constroi())
                botoes = botoesDe(w.get());
        } catch (const std::exception &) {
        }
    }

    ++m_contador;
    if (m_inventarioCompleto)
        ProgressoInventario::actual().passo(m_contador, ecra.caption);

    const QSqlDatabase db = bd();
    const QString chaveEcra = ChaveEcra(ecra.form, ecra.caption);
    criaOuMarca(db, m_utilizador, chaveEcra,
                FragmentoSql(InsereLinha, {m_utilizador, chaveEcra, 1, chaveEcra, ecra.form, QString(""),
                                           ecra.caption, QString("")}),
                FragmentoSql(QStringLiteral("UPDATE acessos SET campotmp = 1 WHERE chave = ? AND utilizador = ?"),
                             {chaveEcra, m_utilizador}));

    for (const BotaoEcra &botao : botoes) {
        if (botaoSemRegisto(botao.ctrl, botao.caption))
            continue;
        const QString chave = ChaveBotao(chaveEcra, botao.ctrl);
        // The column is 50 wide: a longer caption is cut rather than leaving the button without
        // a row that could restrict it.
        const QString legenda = primeirosCaracteres(legendaBotao(botao.caption), LarguraCtrlCap);
        criaOuMarca(db, m_utilizador, chave,
                    FragmentoSql(InsereLinha, {m_utilizador, chave, 1, chaveEcra, ecra.form, botao.ctrl,
                                               ecra.caption, legenda}),
                    FragmentoSql(QStringLiteral("UPDATE acessos SET campotmp = 1, ctrlcap = ? WHERE chave = ? AND "
                                                "utilizador = ?"),
                                 {legenda, chave, m_utilizador}));
    }

    if (m_inventarioCompleto)
        ProgressoInventario::actual().limpaLegenda();
}

void Acessos::inventariaEcra(const EntradaEcra &ecra)
{
    const QSqlDatabase db = bd();
    inventarioLimitado(db, m_utilizador, [&] {
        bloqueiaInventario(db, m_utilizador);
        GetBotoes(ecra, false);
    });
}

void Acessos::CriaTodososAcessos(const QString &strUtilizador, bool blnComMenuAberto)
{
    if (EDiv::TrimBrancos(m_utilizador).isEmpty() || EDiv::TrimBrancos(strUtilizador).isEmpty())
        return;

    // At login the main window does not exist yet; one that does is kept out of the way.
    QWidget *menu = blnComMenuAberto ? nullptr : acessos_interno::janelaPrincipal();
    if (menu)
        menu->setWindowState((menu->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);

    m_contador = 1;
    ProgressoInventario &progresso = ProgressoInventario::actual();
    progresso.inicia(0, 100);
    m_utilizador = strUtilizador;
    // An inventory that gave up leaves the windows as it found them too.
    const auto repoe = qScopeGuard([&] {
        progresso.termina();
        if (menu)
            menu->setWindowState((menu->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    });

    const QSqlDatabase db = bd();
    const auto criaAplicacao = [this] {
        try {
            CriaAcessoAplicacao();
        } catch (const RuntimeError &e) {
            if (EsperaExcedida::causa(e))
                throw;
        }
    };
    inventarioLimitado(db, m_utilizador, [&] {
        bloqueiaInventario(db, m_utilizador);
        criaAplicacao();
        const QString prefixo = ChaveAplicacao + u'%';
        executaOuSalta(db, FragmentoSql(QStringLiteral("UPDATE acessos SET campotmp = 0 WHERE utilizador = ? AND "
                                                       "chave LIKE ?"),
                                        {m_utilizador, prefixo}));
        criaAplicacao();

        {
            const ModoInventario modo;
            const QScopedValueRollback<bool> completo(m_inventarioCompleto, true);
            for (const EntradaEcra &ecra : m_registo.entradas())
                GetBotoes(ecra, blnComMenuAberto);
        }

        executaOuSalta(db, FragmentoSql(QStringLiteral("SELECT zelvani_apaga_acessos(?, ?)"), {m_utilizador, prefixo}));
    });
}
