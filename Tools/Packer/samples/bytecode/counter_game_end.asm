; At the game's end the first counter adds up every counter's f (a with over the object) and
; writes three lines to "bytecode_sample.txt" in the save area and to the debug console.
        push.v self.@id
        push.i 100001
        cmp.i.v eq
        bf done
        push.d 0
        pop.v.d global.total
        push.i 0
        pushenv endwith
body:
        push.v global.total
        push.v self.f
        add.v.v
        pop.v.v global.total
endwith:
        popenv body
        push.s "bytecode_sample.txt"
        conv.s.v
        call file_text_open_write 1
        pop.v.v local.file
        ; "total <sum>"
        push.s "total "
        conv.s.v
        push.v global.total
        call string 1
        add.v.v
        dup.v 0
        call show_debug_message 1
        popz.v
        push.s "\n"
        add.s.v
        pushloc.v local.file
        call file_text_write_string 2
        popz.v
        ; "entries <array_length(history)>"
        push.s "entries "
        conv.s.v
        push.v self.history
        call array_length 1
        call string 1
        add.v.v
        dup.v 0
        call show_debug_message 1
        popz.v
        push.s "\n"
        add.s.v
        pushloc.v local.file
        call file_text_write_string 2
        popz.v
        ; "caught <message>": fuel's error caught in its try
        call fuel 0
        dup.v 0
        call show_debug_message 1
        popz.v
        push.s "\n"
        add.s.v
        pushloc.v local.file
        call file_text_write_string 2
        popz.v
        pushloc.v local.file
        call file_text_close 1
        popz.v
done:
        exit
