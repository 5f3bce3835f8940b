; Each counter numbers itself from its id (1, 2, ...), keeps fact(number + 2) and both in an array.
        push.v self.@id
        push.i 100000
        sub.i.v
        pop.v.v self.n
        push.v self.n
        push.i 2
        add.i.v
        call fact 1
        pop.v.v self.f
        push.v self.n
        push.i 0
        pop.v.v self.history[i]
        push.v self.f
        push.i 1
        pop.v.v self.history[i]
