; fuel(): real("plenty") inside a try; the error it raises is caught and "caught <message>"
; returned. The catch target is the catch's byte offset in this entry (numbers on the right).
        push.i -1                 ; 0   no finally
        conv.i.v                  ; 8
        push.i 88                 ; 12  the catch, below
        conv.i.v                  ; 20
        call @@try_hook@@ 2       ; 24
        popz.v                    ; 32
        push.s "plenty"           ; 36
        conv.s.v                  ; 44
        call real 1               ; 48
        pop.v.v local.value       ; 56
        call @@try_unhook@@ 0     ; 64
        popz.v                    ; 72
        pushloc.v local.value     ; 76
        ret.v                     ; 84
catch:                            ; 88: the caught error struct on top
        pop.v.v local.error
        call @@finish_catch@@ 0
        popz.v
        push.s "caught "
        conv.s.v
        push.s "message"
        conv.s.v
        pushloc.v local.error
        push.v property.#0
        add.v.v
        ret.v
