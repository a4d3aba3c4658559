#pragma once

// Style sheets that several forms share, typed out from the look the windows must have:
// the grey client area in its 7 px blue frame, and the push buttons.

inline const char frame_sheet[]
    = "QWidget#centralwidget {\n    background-color: rgb(210, 210, 210);\n"
      "    border-top: 7px solid rgb(96, 144, 194);\n"
      "\tborder-bottom: 7px solid rgb(96, 144, 194);\n"
      "\tborder-left: 7px solid rgb(96, 144, 194);\n"
      "    border-right: 7px solid rgb(96, 144, 194);\n}";

inline const char button_sheet[]
    = "QPushButton{\nbackground-color: rgb(189,189,189);\n"
      "border: 2.5px solid rgb(96, 144, 194);\nborder-radius: 10px;\n"
      "color: rgb(0, 0, 0);\n}\n\n"
      "QPushButton:hover { \nbackground-color: rgb(96, 144, 194); \n"
      "border: 2.5px solid rgb(189,189,189);\nborder-radius: 10px;\n}\n\n"
      "QPushButton:pressed { \nbackground-color: rgb(189,189,189);\n"
      "border: 2.5px solid rgb(96, 144, 194);\nborder-radius: 10px;\n"
      "color: rgb(0, 0, 0);\n}";

// Rules appended to the button sheet so that focus and the disabled state show: a thicker
// border in the button's blue (grey under the mouse) and greyed text and border. The
// thicker border takes the room of the padding, so that focus never narrows the label.
inline const char button_state_rules[]
    = "\n\nQPushButton {\npadding: 1px;\n}\n\n"
      "QPushButton:focus {\nborder: 4px solid rgb(96, 144, 194);\npadding: 0px;\n}\n\n"
      "QPushButton:focus:hover {\nborder: 4px solid rgb(189,189,189);\n}\n\n"
      "QPushButton:disabled {\nbackground-color: rgb(189,189,189);\n"
      "border: 2.5px solid rgb(150, 150, 150);\ncolor: rgb(120, 120, 120);\n}";
