#pragma once
// The folder-chooser double: records each question and answers from a script; an empty
// script answers as a cancelled chooser (""). Installed for the object's lifetime.

#include "util/seletor_pasta.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class RecordingFolderChooser final : public SeletorPasta {
public:
    struct Chamada {
        QPointer<QWidget> dono;
        QString titulo;
    };

    RecordingFolderChooser() { m_antigo = SeletorPasta::instalar(this); }
    ~RecordingFolderChooser() override { SeletorPasta::instalar(m_antigo); }
    RecordingFolderChooser(const RecordingFolderChooser &) = delete;
    RecordingFolderChooser &operator=(const RecordingFolderChooser &) = delete;

    QList<Chamada> calls;
    QStringList answers; // taken from the front, one per question

    QString escolherPasta(QWidget *dono, const QString &titulo) override
    {
        calls << Chamada{dono, titulo};
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

private:
    SeletorPasta *m_antigo = nullptr;
};
