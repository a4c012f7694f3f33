#pragma once
// The cover shown while the program starts: product name, maker, web address and phone.

#include <QWidget>

class QLabel;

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
