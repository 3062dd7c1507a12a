#Transfers between a panel document and the panel, and the panels' shared values.
target_sources(panelkit_4_2 PRIVATE ${CMAKE_CURRENT_LIST_DIR} / TouchPanelDefs.h ${CMAKE_CURRENT_LIST_DIR} /
               PanelTransfer.cpp ${CMAKE_CURRENT_LIST_DIR} / PanelTransfer.h ${CMAKE_CURRENT_LIST_DIR} /
               TransferSession.cpp ${CMAKE_CURRENT_LIST_DIR} / TransferSession.h ${CMAKE_CURRENT_LIST_DIR} /
               CommandWrappers.cpp ${CMAKE_CURRENT_LIST_DIR} / CommandWrappers.h ${CMAKE_CURRENT_LIST_DIR} /
               TouchPanelTransfer.cpp)
