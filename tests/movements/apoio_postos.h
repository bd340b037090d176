#pragma once
// Workstations driving the real trip, card and budget screens: one in the test's own process on
// its shared connection, another in a child process (this same test program, started with
// PostoFilho::Argumento) on a connection and a login of its own, spoken to one JSON line at a
// time. Both take the same steps a user does: open the screen, show a grid row, type into a
// field, press "&Gravar", read what the screen shows.

#include "apoio_ecra_viagens.h"

#include "controls/valor.h"
#include "movements/frm_mov_cartoes.h"
#include "movements/frm_mov_centro_custos_orc.h"
#include "support/processo_filho.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPushButton>

#include <iostream>
#include <memory>
#include <string>

namespace apoio_postos {

using namespace apoio_ecra_viagens;

enum class Ecra { Viagens, Cartoes, Orcamentos };

// What one workstation does on its screen.
class Posto {
public:
    virtual ~Posto() = default;
    virtual void abre(Ecra ecra) = 0;
    // Shows the grid row of that NumRegisto, as a click on it does.
    virtual void mostra(qint64 numRegisto) = 0;
    // Types into the field of that name, or into a cell: "lvwViagens:1:ItinerarioDestino".
    virtual void altera(const QString &campo, const QString &valor) = 0;
    // Presses "&Gravar" and answers every message as Enter does: the messages, "title|text" each.
    virtual QStringList grava() = 0;
    // The field or cell as shown (an amount as its exact text, "1500.0000").
    virtual QString le(const QString &campo) = 0;
};

// The screen in this process, on the shared connection and the login set beforehand.
class PostoLocal final : public Posto {
public:
    void abre(Ecra ecra) override
    {
        m_ecra = ecra;
        switch (ecra) {
        case Ecra::Viagens: {
            auto v = std::make_unique<frmMovViagens>(std::make_unique<DialogosDuplo>());
            v->Carrega();
            m_janela = std::move(v);
            break;
        }
        case Ecra::Cartoes: {
            auto c = std::make_unique<frmMovCartoes>();
            c->Carrega();
            m_janela = std::move(c);
            break;
        }
        case Ecra::Orcamentos: {
            auto o = std::make_unique<frmMovCentroCustosOrc>();
            o->Carrega();
            frmMovCentroCustosOrc *f = o.get();
            m_janela = std::move(o);
            // The budgets of 2024, every month.
            widget<QLineEdit>(QStringLiteral("txtPesquisa_Ano"))->setText(QStringLiteral("2024"));
            widget<QLineEdit>(QStringLiteral("txtPesquisa_Mes"))->clear();
            f->cmdPesquisar_Click();
            break;
        }
        }
        m_prompter.clear();
    }

    void mostra(qint64 numRegisto) override
    {
        GridView *g = widget<GridView>(QStringLiteral("lvwTabela"));
        for (int n = 1; n <= g->linhas(); ++n) {
            if (MervoListas::lvw_GetValue(g, n, QStringLiteral("NumRegisto")) != QString::number(numRegisto))
                continue;
            g->seleccionaLinha(n);
            switch (m_ecra) {
            case Ecra::Viagens: static_cast<frmMovViagens *>(m_janela.get())->MostraViagemSeleccionada(); break;
            case Ecra::Cartoes: static_cast<frmMovCartoes *>(m_janela.get())->CarregaCartao(); break;
            case Ecra::Orcamentos: static_cast<frmMovCentroCustosOrc *>(m_janela.get())->MostraRegisto(); break;
            }
            return;
        }
        qFatal("row %lld not in the grid", numRegisto);
    }

    void altera(const QString &campo, const QString &valor) override
    {
        if (const auto c = celula(campo)) {
            MervoListas::lvw_PutValue(c->grelha, c->linha, c->campo, valor);
            return;
        }
        QWidget *w = widget<QWidget>(campo);
        if (auto *v = qobject_cast<Valor *>(w))
            v->setValor(*Moeda::deTextoExacto(valor));
        else if (auto *t = qobject_cast<QPlainTextEdit *>(w))
            t->setPlainText(valor);
        else if (auto *l = qobject_cast<QLineEdit *>(w))
            l->setText(valor);
        else
            qFatal("cannot type into %s", qPrintable(campo));
    }

    QStringList grava() override
    {
        m_prompter.clear();
        widget<QPushButton>(QStringLiteral("cmdGravar"))->click();
        QStringList r;
        for (const PromptCall &c : std::as_const(m_prompter.calls))
            r << c.titulo + u'|' + c.mensagem;
        m_prompter.clear();
        return r;
    }

    QString le(const QString &campo) override
    {
        if (const auto c = celula(campo))
            return MervoListas::lvw_GetValue(c->grelha, c->linha, c->campo);
        QWidget *w = widget<QWidget>(campo);
        if (auto *v = qobject_cast<Valor *>(w))
            return v->valor().textoPonto();
        if (auto *t = qobject_cast<QPlainTextEdit *>(w))
            return t->toPlainText();
        if (auto *l = qobject_cast<QLineEdit *>(w))
            return l->text();
        if (auto *l = qobject_cast<QLabel *>(w))
            return l->text();
        qFatal("cannot read %s", qPrintable(campo));
        return {};
    }

private:
    struct Celula {
        GridView *grelha;
        int linha;
        QString campo;
    };
    std::optional<Celula> celula(const QString &nome)
    {
        const QStringList p = nome.split(u':');
        if (p.size() != 3)
            return std::nullopt;
        return Celula{widget<GridView>(p[0]), p[1].toInt(), p[2]};
    }
    template <typename T>
    T *widget(const QString &nome) const
    {
        T *w = m_janela ? m_janela->findChild<T *>(nome) : nullptr;
        if (!w)
            qFatal("no %s", qPrintable(nome));
        return w;
    }

    RecordingPrompter m_prompter;
    std::unique_ptr<QWidget> m_janela;
    Ecra m_ecra = Ecra::Viagens;
};

// The other workstation's side: the child process.
namespace PostoFilho {

inline constexpr char Argumento[] = "--posto";
inline const QString Login = QStringLiteral("rui");

// Serves one screen to the parent until its input ends: each line a JSON array (the step and
// its arguments), each answer a JSON array on one line ("ok" and what the step gives back).
inline int corre(const QString &baseDados)
{
    QSqlDatabase db = TestCluster::get().superuserConnection(LigacaoGeral, baseDados);
    if (!db.open()) {
        std::cout << "SEM LIGACAO" << std::endl;
        return 1;
    }
    const RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    EstadoLogin &login = EstadoLogin::actual();
    login.UtilizadorActual = Login;
    login.NomeMaquina = QStringLiteral("posto2");
    PostoLocal posto;
    std::cout << "PRONTO" << std::endl;
    std::string linha;
    while (std::getline(std::cin, linha)) {
        const QJsonArray pedido = QJsonDocument::fromJson(QByteArray::fromStdString(linha)).array();
        const QString passo = pedido.at(0).toString();
        QJsonArray resposta{QStringLiteral("ok")};
        if (passo == u"abre")
            posto.abre(Ecra(pedido.at(1).toInt()));
        else if (passo == u"mostra")
            posto.mostra(pedido.at(1).toString().toLongLong());
        else if (passo == u"altera")
            posto.altera(pedido.at(1).toString(), pedido.at(2).toString());
        else if (passo == u"grava")
            resposta << QJsonArray::fromStringList(posto.grava());
        else if (passo == u"le")
            resposta << posto.le(pedido.at(1).toString());
        else
            resposta = QJsonArray{QStringLiteral("passo desconhecido")};
        std::cout << QJsonDocument(resposta).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    }
    db.close();
    return 0;
}

} // namespace PostoFilho

// The parent's handle on the child's workstation.
class PostoRemoto final : public Posto {
public:
    explicit PostoRemoto(const QString &baseDados)
        : m_filho(QCoreApplication::applicationFilePath(), {QString::fromLatin1(PostoFilho::Argumento), baseDados})
    {
        const QString l = m_filho.linha(30000);
        if (l != u"PRONTO")
            qFatal("the other workstation did not start: %s", qPrintable(l));
    }

    void abre(Ecra ecra) override { pede({QStringLiteral("abre"), int(ecra)}); }
    void mostra(qint64 numRegisto) override { pede({QStringLiteral("mostra"), QString::number(numRegisto)}); }
    void altera(const QString &campo, const QString &valor) override { pede({QStringLiteral("altera"), campo, valor}); }
    QStringList grava() override
    {
        QStringList r;
        for (const QJsonValue &v : pede({QStringLiteral("grava")}).at(1).toArray())
            r << v.toString();
        return r;
    }
    QString le(const QString &campo) override { return pede({QStringLiteral("le"), campo}).at(1).toString(); }

private:
    QJsonArray pede(const QJsonArray &pedido)
    {
        m_filho.manda(QJsonDocument(pedido).toJson(QJsonDocument::Compact).constData());
        const QString l = m_filho.linha(60000);
        const QJsonArray r = QJsonDocument::fromJson(l.toUtf8()).array();
        if (r.at(0).toString() != u"ok")
            qFatal("the other workstation failed at %s: %s",
                   qPrintable(QString::fromUtf8(QJsonDocument(pedido).toJson(QJsonDocument::Compact))), qPrintable(l));
        return r;
    }
    ProcessoFilho m_filho;
};

} // namespace apoio_postos
