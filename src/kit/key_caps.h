#pragma once

#include <QStringList>
#include <QWidget>

#include "framework/keystroke.h"

namespace nubex::kit {

// A keystroke drawn as a row of key caps, one per key to press ("Ctrl", "Shift", "K").
class KeyCaps : public QWidget {
    Q_OBJECT
  public:
    explicit KeyCaps(QWidget* parent = nullptr);

    void set_keystroke(const fw::Keystroke& keystroke);
    const QStringList& caps() const { return caps_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont cap_font() const;
    int cap_width(const QString& cap) const;

    QStringList caps_;
};

} // namespace nubex::kit
