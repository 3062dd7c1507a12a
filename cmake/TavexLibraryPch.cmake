# With Clang, the libraries reuse two precompiled headers of the Qt headers
# they include most (about half the compile time of a library source in the
# unoptimised sanitised build). A header holder carries only the definitions
# its users all have; a library's own definitions (its export macro) come on
# top. GCC gains nothing from it here, so it is Clang only.
set(TAVEX_LIB_PCH_COMMON <algorithm> <functional> <map> <memory> <optional> <vector>
  <QByteArray> <QDir> <QFile> <QFileInfo> <QList> <QObject> <QPointer> <QString> <QStringList> <QTimer>)
set(TAVEX_LIB_PCH_WIDGETS <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout>
  <QGroupBox> <QHBoxLayout> <QLabel> <QLineEdit> <QMenu> <QPainter> <QPushButton> <QToolButton>
  <QVBoxLayout> <QWidget>)

# A library's header must be made with the library's own instrumentation
# options: the libraries instrumented for the fuzz targets get holders of
# their own.
function(tavex_reuse_library_pch lib holder)
  if(NOT TARGET ${lib})
    return()
  endif()
  if(lib IN_LIST TAVEX_FUZZ_INSTRUMENTED_LIBS)
    set(holder ${holder}_fuzz)
  endif()
  target_precompile_headers(${lib} REUSE_FROM ${holder})
endfunction()

tavex_pch_holder(tavex_lib_pch_core LIBS Qt6::Gui Qt6::Network Qt6::SerialPort
  HEADERS ${TAVEX_LIB_PCH_COMMON})
tavex_pch_holder(tavex_lib_pch_widgets LIBS Qt6::Widgets Qt6::Network Qt6::SerialPort
  HEADERS ${TAVEX_LIB_PCH_COMMON} ${TAVEX_LIB_PCH_WIDGETS})
if(TAVEX_FUZZ_INSTRUMENTED_LIBS)
  tavex_pch_holder(tavex_lib_pch_core_fuzz LIBS Qt6::Gui Qt6::Network Qt6::SerialPort
    HEADERS ${TAVEX_LIB_PCH_COMMON} OPTIONS ${TAVEX_FUZZ_INSTRUMENT_OPTIONS})
  tavex_pch_holder(tavex_lib_pch_widgets_fuzz LIBS Qt6::Widgets Qt6::Network Qt6::SerialPort
    HEADERS ${TAVEX_LIB_PCH_COMMON} ${TAVEX_LIB_PCH_WIDGETS} OPTIONS ${TAVEX_FUZZ_INSTRUMENT_OPTIONS})
endif()

# The libraries by the Qt modules they build with (exactly Gui, Network and
# SerialPort, or those and Widgets, plus any of their own).
foreach(lib zdm_rtl_4_2 tavex_peers tavex_ampsettings q9manager_protocol)
  tavex_reuse_library_pch(${lib} tavex_lib_pch_core)
endforeach()
foreach(lib zdm_rtl_widgets_4_2 panelkit_4_2 stdplugins_4_2 avrplugins_4_2 mediaplugins_4_2 lightplugins_objects
    tavex_zcs tavex_zdm zdm_seams zdm_library zdm_bustools zdm_macroeditor zdm_imagetools zdm_panelwidgets
    zdm_galleries zdm_themeassistants zdm_buttonkeypad zdm_webappdesigner zdm_tpdesigner zdm_pnddesigner
    q9manager_forms q9manager_window)
  tavex_reuse_library_pch(${lib} tavex_lib_pch_widgets)
endforeach()
