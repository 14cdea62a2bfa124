// The floor every Go provider pays: a bare go-plugin gRPC server with the host's handshake, whose
// only provider method, GetSchema, answers an empty schema.
package main

import (
	"context"

	"github.com/hashicorp/go-plugin"
	"google.golang.org/grpc"

	"kestovar-bench/rawcodec"
	"kestovar-bench/serveprovider"
)

type providerServer interface{}

type floorServer struct{}

func getSchema(srv interface{}, ctx context.Context, dec func(interface{}) error,
	_ grpc.UnaryServerInterceptor) (interface{}, error) {
	var req rawcodec.Frame
	if err := dec(&req); err != nil {
		return nil, err
	}
	return &rawcodec.Frame{}, nil
}

var providerDesc = grpc.ServiceDesc{
	ServiceName: "tfplugin5.Provider",
	HandlerType: (*providerServer)(nil),
	Methods:     []grpc.MethodDesc{{MethodName: "GetSchema", Handler: getSchema}},
	Metadata:    "tfplugin5.proto",
}

type floorPlugin struct{ plugin.Plugin }

func (floorPlugin) GRPCServer(_ *plugin.GRPCBroker, s *grpc.Server) error {
	s.RegisterService(&providerDesc, floorServer{})
	return nil
}

func (floorPlugin) GRPCClient(context.Context, *plugin.GRPCBroker, *grpc.ClientConn) (interface{}, error) {
	return nil, nil
}

func main() { serveprovider.Serve(floorPlugin{}) }
