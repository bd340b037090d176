#pragma once
// The file-chooser double: records each question, open and save alike, and answers from a
// script; an empty script answers as a cancelled chooser (""). Installed for the object's
// lifetime.

#include "util/seletor_ficheiro.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class RecordingFileChooser final : public SeletorFicheiro {
public:
    struct Chamada {
        QPointer<QWidget> dono;
        QString titulo;
        QString inicial;
        QString filtro;
    };
    struct Gravacao {
        QPointer<QWidget> dono;
        PedidoGravacao pedido;
    };

    RecordingFileChooser() { m_antigo = SeletorFicheiro::instalar(this); }
    ~RecordingFileChooser() override { SeletorFicheiro::instalar(m_antigo); }
    RecordingFileChooser(const RecordingFileChooser &) = delete;
    RecordingFileChooser &operator=(const RecordingFileChooser &) = delete;

    QList<Chamada> calls;      // open questions
    QStringList answers;       // taken from the front, one per open question
    QList<Gravacao> saves;     // save questions
    QStringList saveAnswers;   // taken from the front, one per save question

    QString escolherFicheiro(QWidget *dono, const QString &titulo, const QString &inicial,
                             const QString &filtro) override
    {
        calls << Chamada{dono, titulo, inicial, filtro};
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

    QString escolherGravacao(QWidget *dono, const PedidoGravacao &pedido) override
    {
        saves << Gravacao{dono, pedido};
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }

private:
    SeletorFicheiro *m_antigo = nullptr;
};
