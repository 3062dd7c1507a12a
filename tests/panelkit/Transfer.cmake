# The designer's side of panel transfers on a real link, for the tests.
add_library(tavex_panellink STATIC ${CMAKE_CURRENT_LIST_DIR}/PanelLinkClient.cpp
            ${CMAKE_CURRENT_LIST_DIR}/PanelLinkClient.h)
target_link_libraries(tavex_panellink PUBLIC zdm_rtl_4_2 tavex_peers)

tavex_add_gtest(panelkit_transfer_client_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/PanelTransferClientTests.cpp
                ${CMAKE_CURRENT_LIST_DIR}/TransferSessionTests.cpp
                LIBS panelkit_4_2 tavex_panellink)
tavex_add_gtest(panelkit_widgets_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/TreeViewTests.cpp KIND window
                LIBS panelkit_4_2)
target_compile_definitions(panelkit_widgets_tests PRIVATE TAVEX_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
tavex_add_gtest(panelkit_end_to_end_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/PanelEndToEndTests.cpp KIND e2e
                LIBS panelkit_fixture tavex_panellink panelkit_4_2)
tavex_add_gtest(panelkit_object_manager_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ObjectManagerWindowTests.cpp
                KIND window LIBS tavex_panellink panelkit_4_2)
target_compile_definitions(panelkit_object_manager_tests PRIVATE TAVEX_SHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
