(defun c:t ()
 (command "line" (getvar "lastpoint") (polar (getvar "lastpoint") 1 2) "")
 (command "break" (entlast) "f" (getvar "lastpoint") (getvar "lastpoint")))
