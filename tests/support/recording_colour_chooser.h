#pragma once
// The colour-chooser double: records each question and answers from a script; an empty
// script, or nothing in it, answers as a cancelled dialog. Installed for the object's lifetime.

#include "util/seletor_cor.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class RecordingColourChooser final : public SeletorCor {
public:
    struct Chamada {
        QPointer<QWidget> dono;
        QColor inicial;
    };

    RecordingColourChooser() { m_antigo = SeletorCor::instalar(this); }
    ~RecordingColourChooser() override { SeletorCor::instalar(m_antigo); }
    RecordingColourChooser(const RecordingColourChooser &) = delete;
    RecordingColourChooser &operator=(const RecordingColourChooser &) = delete;

    QList<Chamada> calls;
    QList<std::optional<QColor>> answers; // taken from the front, one per question

    std::optional<QColor> escolherCor(QWidget *dono, const QColor &inicial) override
    {
        calls << Chamada{dono, inicial};
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }

private:
    SeletorCor *m_antigo = nullptr;
};
