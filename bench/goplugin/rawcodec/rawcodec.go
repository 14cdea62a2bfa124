// Package rawcodec lets both bench programs call and serve tfplugin5 methods without generated
// code: a *Frame travels as its bytes, anything else as protobuf.
package rawcodec

import (
	"fmt"

	"github.com/golang/protobuf/proto"
)

// Frame is an already-encoded protobuf message.
type Frame struct{ Bytes []byte }

// Codec is registered under the name "proto" so that the wire content type stays the standard.
type Codec struct{}

func (Codec) Marshal(v interface{}) ([]byte, error) {
	switch m := v.(type) {
	case *Frame:
		return m.Bytes, nil
	case proto.Message:
		return proto.Marshal(m)
	}
	return nil, fmt.Errorf("rawcodec: cannot marshal %T", v)
}

func (Codec) Unmarshal(data []byte, v interface{}) error {
	switch m := v.(type) {
	case *Frame:
		m.Bytes = append([]byte(nil), data...)
		return nil
	case proto.Message:
		return proto.Unmarshal(data, m)
	}
	return fmt.Errorf("rawcodec: cannot unmarshal into %T", v)
}

func (Codec) Name() string   { return "proto" }
func (Codec) String() string { return "proto" }
