# One pass over 20 unfinished orders whose IM client is down, with the real notifier and its
# real bounds: how long the pass holds the timer.
if(TARGET quorvel_delivery AND TARGET quorvel_im)
  quorvel_bench(journal_im_down_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImDownPassBench.cpp
                LIBS quorvel_delivery quorvel_im quorvel_platform)
endif()
