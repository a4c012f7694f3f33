#pragma once
// The cover shown while the program starts: product name, maker, web address and phone.

#include <QIcon>
#include <QWidget>

class QLabel;

// The programs' window icon: the green leaf of the cover, drawn at run time.
QIcon ApplicationIcon();

class TfrmCover : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCover(QWidget* parent = nullptr);
    ~TfrmCover() override;

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QLabel* m_product;
    QLabel* m_maker;
    QLabel* m_web;
    QLabel* m_phone;
};
