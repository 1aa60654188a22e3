-- iterations: 100000000
local s = 0
for i = 1, 100000000 do
  s = s + i
end
s = s & 0xFFFFFFFF  -- the 32-bit wrap of the BASIC integer, once
if s >= 0x80000000 then s = s - 0x100000000 end
print(s)
