// The access gate: whether a screen opens for the logged-in user, and which buttons it enables.
#include "app/acessos_direitos.h"

#include "app/acessos_chaves.h"
#include "app/acessos_interno.h"
#include "app/adatabase.h"
#include "app/anfitriao_ecras.h"
#include "services/espera_excedida.h"
#include "services/leitura_limitada.h"
#include "services/pesquisa_tabelas.h"
#include "util/erros_numeros.h"
#include "util/ligacao_perdida.h"
#include "util/sessao.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QSqlError>
#include <QWidget>

#include <functional>

using acessos_interno::Leitura;

namespace {

// A read that failed is recorded in the error table; the gate itself never shows a message.
void registaFalha(const EntradaEcra &ecra, const QString &descricao)
{
    PesquisaTabelas::partilhado().LancaErros(ecra.caption + QStringLiteral("/FormAcessos"), descricao);
}

// Shows the screen: the open instance brought to the front (not loaded again), or a new one
// built, loaded and handed to the host. Each of its buttons goes through `ajusta` first.
bool abre(const EntradaEcra &ecra, bool modal, const std::function<void(QAbstractButton *)> &ajusta)
{
    AnfitriaoEcras &anfitriao = AnfitriaoEcras::actual();
    QWidget *w = anfitriao.aberto(ecra.form);
    std::unique_ptr<QWidget> novo;
    if (!w) {
        if (!ecra.temFabrica())
            return false;
        try {
            novo = ecra.constroi();
            if (!novo)
                return false;
            if (ecra.carrega)
                ecra.carrega(novo.get());
        } catch (const EsperaExcedida &) {
            // A lock told by the opening already: no refusal of rights.
            throw;
        } catch (const std::exception &e) {
            // A lost connection is no refusal of rights: the menu leaves it to the reconnection.
            if (perdaEntregueAoVigia())
                throw;
            registaFalha(ecra, QString::fromUtf8(e.what()));
            return false;
        }
        w = novo.get();
    }

    for (QAbstractButton *botao : botoesDoEcra(w))
        ajusta(botao);

    QCoreApplication::processEvents();
    if (novo)
        anfitriao.mostra(std::move(novo), modal);
    else
        anfitriao.frente(w);
    QCoreApplication::processEvents();
    return true;
}

} // namespace

bool Acessos::FormAcessos(const QString &form, bool /*blnChamadaDoWMenu*/, bool blnShow1)
{
    const EntradaEcra *ecra = m_registo.entrada(form);
    if (!ecra)
        return false;
    const QString login = EstadoLogin::actual().UtilizadorActual;

    if (utilizadorSemRestricoes(login))
        return abre(*ecra, blnShow1, [](QAbstractButton *botao) {
            if (!botaoFechoSupervisor(botao->text()))
                botao->setEnabled(true);
        });

    // The key comes from the fixed caption: a screen that retitles itself keeps its rights.
    const QSqlDatabase db = bd();
    const QString chaveEcra = ChaveEcra(ecra->form, ecra->caption);
    QVariant valor;
    QSqlError erro;
    Leitura leitura = Leitura::Falha;
    try {
        // A session holding the rights table keeps the gate waiting one bound, then is named: a
        // lock is no refusal.
        LeituraLimitada(db).executa(
            [&] {
                leitura = acessos_interno::valorLinha(db, login, chaveEcra, valor, &erro);
                if (leitura == Leitura::Falha && ErroBaseDados(erro).number == ErroNumero::BloqueioIndisponivel)
                    throw RuntimeError(ErroBaseDados(erro));
            },
            QStringLiteral("O ecrã «") + ecra->caption + QStringLiteral("» não abriu: a tabela Acessos está bloqueada"),
            {QStringLiteral("Acessos")});
        if (leitura == Leitura::Ausente) {
            m_utilizador = login;
            inventariaEcra(*ecra);
            return false;
        }
    } catch (const EsperaExcedida &e) {
        e.avisa();
        throw;
    }
    if (leitura == Leitura::Falha) {
        if (perdaEntregueAoVigia())
            throw RuntimeError(ErroBaseDados(erro));
        // Refused, and not inventoried: the row may well exist.
        registaFalha(*ecra, ErroBaseDados(erro).description);
        return false;
    }

    AnfitriaoEcras &anfitriao = AnfitriaoEcras::actual();
    if (!valor.isNull() && valor.toInt() == 0) {
        if (QWidget *aberto = anfitriao.aberto(ecra->form))
            anfitriao.fecha(aberto);
        return false;
    }

    return abre(*ecra, blnShow1, [&](QAbstractButton *botao) {
        if (botaoSempreLivre(botao->text())) {
            botao->setEnabled(true);
            return;
        }
        QVariant v;
        QSqlError e;
        switch (acessos_interno::valorLinha(db, login, ChaveBotao(chaveEcra, botao->objectName()), v, &e)) {
        case Leitura::Ausente:
            botao->setEnabled(true);
            break;
        case Leitura::Presente:
            botao->setEnabled(!v.isNull() && v.toInt() == 1);
            break;
        case Leitura::Falha:
            // The screen is not shown with rights the connection lost half-way through.
            if (perdaEntregueAoVigia())
                throw RuntimeError(ErroBaseDados(e));
            // A right that cannot be read is not granted.
            botao->setEnabled(false);
            registaFalha(*ecra, ErroBaseDados(e).description);
            break;
        }
    });
}

bool Acessos::CheckAcesso(const QString &FormName, const QString &FormCaption, const QString &Utilizador,
                          const QString &CtrlName)
{
    if (utilizadorSemRestricoes(Utilizador))
        return true;
    const QSqlDatabase db = bd();
    const QString chaveEcra = ChaveEcra(FormName, FormCaption);
    QVariant valor;
    QSqlError erro;
    switch (acessos_interno::valorLinha(db, Utilizador, chaveEcra, valor, &erro)) {
    case Leitura::Falha:
        throw RuntimeError(ErroBaseDados(erro));
    case Leitura::Ausente:
        return false;
    case Leitura::Presente:
        if (valor.isNull() || valor.toInt() != 1)
            return false;
        break;
    }
    if (CtrlName.isEmpty())
        return true;

    switch (acessos_interno::valorLinha(db, Utilizador, ChaveBotao(chaveEcra, CtrlName), valor, &erro)) {
    case Leitura::Falha:
        throw RuntimeError(ErroBaseDados(erro));
    case Leitura::Ausente:
        return false;
    case Leitura::Presente:
        break;
    }
    return !valor.isNull() && valor.toInt() != 0;
}

bool Acessos::CheckUtilizApp()
{
    QVariant valor;
    QSqlError erro;
    switch (acessos_interno::valorLinha(bd(), m_utilizador, ChaveAplicacao, valor, &erro)) {
    case Leitura::Falha:
        throw RuntimeError(ErroBaseDados(erro));
    case Leitura::Ausente:
        return false;
    case Leitura::Presente:
        break;
    }
    return !valor.isNull() && valor.toInt() != 0;
}

bool Acessos::AcessoTotal(const QString &login)
{
    return EstadoLogin::actual().semRestricoes(login)
           || ADataBase::RoleSuperUtilizador(Ligacao::geral(), login);
}
