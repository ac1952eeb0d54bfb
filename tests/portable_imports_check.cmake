# The portable program links none of the calls that only some systems have (those it was built
# to do without, and Linux's other own ones), so none can creep back in unseen.
set(only_some_systems
  eventfd pipe2 fdatasync sigtimedwait sigwaitinfo tiparm syscall
  posix_spawn_file_actions_addclosefrom_np __libc_current_sigrtmin __libc_current_sigrtmax
  pidfd_open prctl signalfd epoll_create epoll_create1 epoll_wait inotify_init inotify_init1
  accept4 dup3 ppoll memfd_create getrandom sendfile splice)
execute_process(COMMAND ${NM} -u ${PROGRAM} OUTPUT_VARIABLE imports RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -u ${PROGRAM} failed")
endif()
set(found "")
foreach(call ${only_some_systems})
  if(imports MATCHES "[ \t]${call}(@[^\n]*)?\n")
    list(APPEND found ${call})
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "the portable program calls ${found}")
endif()
