; fact(n): 1 when n <= 1, else n * fact(n - 1).
        push.v arg.#0
        push.i 1
        cmp.i.v le
        bf recurse
        push.i 1
        conv.i.v
        ret.v
recurse:
        push.v arg.#0
        push.v arg.#0
        push.i 1
        sub.i.v
        call fact 1
        mul.v.v
        ret.v
