#pragma once
// The pictures and sounds of the starter content, drawn from shapes and text:
// theme backgrounds, button faces with their labels or symbols, and short
// sounds as WAV files.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace starter {

// What a button face shows besides its frame: a text label or a symbol.
enum class TSymbol {
    None, Play, Pause, Stop, Eject, Rewind, FastForward, Next, Previous,
    Up, Down, Left, Right, Power, VolumeUp, VolumeDown, Mute, Home, Back,
};

// How a set of pictures looks: colour for the colour displays, black and
// white for the display keypad.
enum class TLook { Colour, Mono };

// A theme background of that size.
QImage DrawBackground(QSize Size, TLook Look);
// A button face (alpha for the rounded corners); Pressed is the face while
// the button is held.
QImage DrawButtonFace(QSize Size, const QString& Label, TSymbol Symbol, bool Pressed, TLook Look);

// The standard sounds: 16-bit mono PCM at 16 kHz, as the panels play them.
QByteArray ClickWave();
QByteArray ChimeWave();
QByteArray AlertWave();

} // namespace starter
