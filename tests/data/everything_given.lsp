;----------------------------------------------------------------------------
;                           door.LSP
;                     Parametric Door Generation
;             Door routine generator for AutoCAD
;----------------------------------------------------------------------------

        (defun c:door()

;   SET VARIABLES AND SAVE ENVIRONMENT

        (setq ce (getvar "cmdecho") hl (getvar "highlight") om (getvar "osmode") bm (getvar "blipmode"))
        (setvar "cmdecho" 0)
        (setvar "highlight" 0)
        (setq lay (getvar "clayer"))
        (setq c (getvar "cecolor"))
        (setq olderr *error*)
        (defun *error* (msg) (setq *error* olderr) (setvar "cecolor" c) (setvar "clayer" lay) (setvar "osmode" om) (setvar "highlight" hl) (if bm (setvar "blipmode" bm)) (menucmd "s=*") (setvar "cmdecho" ce) (if (/= msg "Function cancelled") (princ (strcat "\nError: " msg))) (princ))
        (setq ss null)

;   SIGN ON AND GET USER PICK POINTS

        (menucmd "s=doorsize")
        (princ "\nHINGECUT.LSP - Door routine generator for AutoCAD")
        (initget 7)
        (setq a (getdist "\nSelect width of door: "))
        (setq b (+ 100 a))
        (command "osnap" "nea")
        (while (not (setq ent (entsel "\nSelect hinge point of door: "))))

        (setq data (car ent))
        (setq data (entget data))
        (setq col (cdr (assoc 62 data)))
        (setq p1 (cond ((osnap (cadr ent) "nea")) ((cadr ent))))
        (setvar "lastpoint" p1)

        (command "osnap" "per")
        (while (not (setq ent1 (entsel "\nPick opposite wall: "))))
        (command "osnap" "none")
        (setq data (car ent1))
        (setq p2 (cond ((osnap (cadr ent1) "nea")) ((cadr ent1))))
        (initget 1)
        (setq p3 (getpoint p1 "\nPick direction for opening: "))
        (setq p3 (cond ((osnap p3 "nea")) (p3)))

;   CALCUALTE ANGLES AND DISTANCES

        (if bm (setvar "blipmode" 0))
        (setq a1 (angle p1 p3))
        (setq w (entget (car ent)))
        (if (= (cdr (assoc 0 w)) "LINE") (setq a1 (angle (trans (cdr (assoc 10 w)) 0 1) (trans (cdr (assoc 11 w)) 0 1)) a1 (if (< (cos (- (angle p1 p3) a1)) 0) (+ a1 pi) a1)))
        (setq p2 (cond ((inters p1 (polar p1 (+ a1 (/ pi 2)) 1.0) p2 (polar p2 a1 1.0) nil)) (p2)))
        (setq p3 (polar p1 a1 b))
        (setq a2 (angle p1 p2))
        (setq p4 (polar p3 a2 (distance p1 p2)))
        (setq a4 (angle p3 p1))
        (setq p1a (polar p1 a1 60 ))
        (setq p2a (polar p2 a1 60 ))
        (setq p3a (polar p3 a4 60 ))
        (setq p4a (polar p4 a4 60 ))
        (setq p5 (polar p1a (+ pi a2) a))
        (setq p6 (polar p5 a1 45 ))
        (setq p7 (polar p1a a1 45 ))

;   EXECUTE AUTOCAD COMMANDS TO DRAW DOOR

        (command "layer" "m" "DOORS" "")
        (command "color"  1 )
        (setq ss (ssadd))
        (command "pline" p2 p2a p1a p5 p6 p7 p1a p1 "")
        (ssadd (entlast) ss)
        (command "pline" p4 p4a p3a p3 "")
        (ssadd (entlast) ss)
        (command "layer" "m" "ARCS" "")
        (command "color"  3 )
        (command "arc" p3a "e" p5 "d" (polar p3a (+ pi a2) a))
        (ssadd (entlast) ss)
        (command "layer" "m" "WALLS" "")
        (command "color" "bylayer")
        (command "line" p1 p2 "")
        (ssadd (entlast) ss)
        (command "line" p3 p4 "")
        (ssadd (entlast) ss)

        (setq p2d (distance p1 p2))
        (setq key (getstring "\nChange Basepoint:<N> "))
        (if (or (= key "") (= key (strcase "N")))
        (progn
           (command "move" ss "" p1 pause)
           (setq p1b (getvar "lastpoint"))
           (setq p2b (polar p1b (angle p1 p2) p2d))
           (setq p3b (polar p1b a1 b))
           (setq p4b (polar p3b a2 (distance p1b p2b)))
           (command "break" ent "f" p1b p3b)
           (command "break" ent1 "f" p2b p4b))
         (progn
           (command "move" ss "" p3 pause)
           (setq p1b (getvar "lastpoint"))
           (setq p2b (polar p1b (angle p1 p2) p2d))
           (setq p3b (polar p1b a4 b))
           (setq p4b (polar p3b a2 (distance p1b p2b)))
           (command "break" ent "f" p1b p3b)
           (command "break" ent1 "f" p2b p4b)))

;   REINSTATE SYSTEM VARIABLES AND ENVIRONMENT

        (setvar "cecolor" c)
        (command "layer" "m" lay "")
        (setvar "highlight" hl)
        (if bm (setvar "blipmode" bm))
        (setvar "osmode" om)
        (menucmd "s=*")
        (setvar "cmdecho" ce)
        (setq *error* olderr)
        (prin1)
) ; End of door.LSP
