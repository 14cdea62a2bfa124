package peerprovider

import (
	"encoding/binary"
	"errors"
	"math"
)

// The protobuf and msgpack a provider with one string-only resource needs, written out by hand:
// Debian's Go packages carry neither the generated tfplugin5 types nor a msgpack library.

func appendVarint(b []byte, field int, v uint64) []byte {
	b = binary.AppendUvarint(b, uint64(field)<<3)
	return binary.AppendUvarint(b, v)
}

func appendBytes(b []byte, field int, data []byte) []byte {
	b = binary.AppendUvarint(b, uint64(field)<<3|2)
	b = binary.AppendUvarint(b, uint64(len(data)))
	return append(b, data...)
}

// field returns the last length-delimited value of `number` in a message, nil when absent or
// when the message does not parse.
func field(msg []byte, number int) []byte {
	var found []byte
	for len(msg) > 0 {
		key, n := binary.Uvarint(msg)
		if n <= 0 {
			return nil
		}
		msg = msg[n:]
		switch key & 7 {
		case 0:
			_, n = binary.Uvarint(msg)
			if n <= 0 {
				return nil
			}
			msg = msg[n:]
		case 1:
			if len(msg) < 8 {
				return nil
			}
			msg = msg[8:]
		case 5:
			if len(msg) < 4 {
				return nil
			}
			msg = msg[4:]
		case 2:
			size, n := binary.Uvarint(msg)
			if n <= 0 || uint64(len(msg)-n) < size {
				return nil
			}
			value := msg[n : n+int(size)]
			if int(key>>3) == number {
				found = append([]byte{}, value...)
			}
			msg = msg[n+int(size):]
		default:
			return nil
		}
	}
	return found
}

var errMsgpack = errors.New("malformed msgpack")

// decodeMsgpack reads nil, booleans, numbers, strings, arrays and maps with string keys; an
// extension (an unknown value) is an error.
func decodeMsgpack(b []byte) (interface{}, []byte, error) {
	if len(b) == 0 {
		return nil, nil, errMsgpack
	}
	c, rest := b[0], b[1:]
	sized := func(width int) (int, []byte, error) {
		if len(rest) < width {
			return 0, nil, errMsgpack
		}
		var n uint64
		for i := 0; i < width; i++ {
			n = n<<8 | uint64(rest[i])
		}
		return int(n), rest[width:], nil
	}
	str := func(n int, rest []byte) (interface{}, []byte, error) {
		if n < 0 || len(rest) < n {
			return nil, nil, errMsgpack
		}
		return string(rest[:n]), rest[n:], nil
	}
	array := func(n int, rest []byte) (interface{}, []byte, error) {
		out := make([]interface{}, 0, n)
		for i := 0; i < n; i++ {
			v, r, err := decodeMsgpack(rest)
			if err != nil {
				return nil, nil, err
			}
			out, rest = append(out, v), r
		}
		return out, rest, nil
	}
	object := func(n int, rest []byte) (interface{}, []byte, error) {
		out := make(map[string]interface{}, n)
		for i := 0; i < n; i++ {
			k, r, err := decodeMsgpack(rest)
			if err != nil {
				return nil, nil, err
			}
			key, ok := k.(string)
			if !ok {
				return nil, nil, errMsgpack
			}
			v, r, err := decodeMsgpack(r)
			if err != nil {
				return nil, nil, err
			}
			out[key], rest = v, r
		}
		return out, rest, nil
	}
	switch {
	case c <= 0x7f:
		return int64(c), rest, nil
	case c >= 0xe0:
		return int64(int8(c)), rest, nil
	case c&0xe0 == 0xa0:
		return str(int(c&0x1f), rest)
	case c&0xf0 == 0x90:
		return array(int(c&0x0f), rest)
	case c&0xf0 == 0x80:
		return object(int(c&0x0f), rest)
	}
	switch c {
	case 0xc0:
		return nil, rest, nil
	case 0xc2, 0xc3:
		return c == 0xc3, rest, nil
	case 0xd9, 0xda, 0xdb:
		n, r, err := sized(1 << (c - 0xd9))
		if err != nil {
			return nil, nil, err
		}
		return str(n, r)
	case 0xdc, 0xdd:
		n, r, err := sized(2 << (c - 0xdc))
		if err != nil {
			return nil, nil, err
		}
		return array(n, r)
	case 0xde, 0xdf:
		n, r, err := sized(2 << (c - 0xde))
		if err != nil {
			return nil, nil, err
		}
		return object(n, r)
	case 0xcc, 0xcd, 0xce, 0xcf:
		n, r, err := sized(1 << (c - 0xcc))
		return int64(n), r, err
	case 0xcb:
		if len(rest) < 8 {
			return nil, nil, errMsgpack
		}
		return math.Float64frombits(binary.BigEndian.Uint64(rest)), rest[8:], nil
	}
	return nil, nil, errMsgpack
}
